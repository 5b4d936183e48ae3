#!/usr/bin/python3
"""A FUSE file system that passes through to a folder and fails on command, as disks, network
mounts and USB sticks fail.

    faultfs.py ROOT MOUNTPOINT CONTROL

CONTROL is a JSON file, read again whenever it changes; its keys (all optional):

    read_eio_at     a read from this offset of a file on fails with EIO (one that reaches it
                    gives the bytes before it)
    short_reads     every read gives at most this many bytes
    enospc_after    the bytes written (over the mount, from when the faults were set) beyond
                    this many fail with ENOSPC; a write that crosses the limit is cut there
    fsync_eio       fsync fails with EIO
    close_eio       the close of a file opened for writing fails with EIO
    rename_eio      rename fails with EIO
    readonly_dirs   folders (relative to the root) that no one may write, root included
    from_open       the read faults hold from this open of a file on (1: the first)
    only            the read faults hold for the files whose name ends so

Mounted with direct_io, so that a short read reaches the program as it is.
"""
import errno
import json
import os
import shutil
import subprocess
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations


class FaultFS(Operations):
    def __init__(self, root, control):
        self.root = os.path.realpath(root)
        self.control = control
        self.faults = {}
        self.stamp = None
        self.written = 0
        self.opens = {}
        self.handles = {}  # fh -> (path, writable, open number)
        self.mutex = threading.Lock()

    # The faults, as CONTROL says them now.
    def _load(self):
        try:
            stamp = os.stat(self.control).st_mtime_ns
        except FileNotFoundError:
            stamp = None
        if stamp == self.stamp:
            return
        self.stamp = stamp
        self.written = 0
        self.opens = {}
        self.faults = {}
        if stamp is not None:
            with open(self.control) as f:
                text = f.read().strip()
            self.faults = json.loads(text) if text else {}

    def _fault(self, name):
        with self.mutex:
            self._load()
            return self.faults.get(name)

    def _full(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def _readonly(self, path):
        directory = os.path.dirname(path.lstrip("/"))
        return directory in (self._fault("readonly_dirs") or [])

    def _refuse_in(self, path):
        if self._readonly(path):
            raise FuseOSError(errno.EACCES)

    def _opened(self, path, fh, flags):
        with self.mutex:
            self._load()
            number = self.opens.get(path, 0) + 1
            self.opens[path] = number
        writable = (flags & os.O_ACCMODE) != os.O_RDONLY
        self.handles[fh] = (path, writable, number)
        return fh

    # Attributes and names.
    def access(self, path, mode):
        full = self._full(path)
        if mode & os.W_OK and os.path.isdir(full) and path.strip("/") in (
            self._fault("readonly_dirs") or []
        ):
            raise FuseOSError(errno.EACCES)
        if not os.access(full, mode):
            raise FuseOSError(errno.EACCES)

    def getattr(self, path, fh=None):
        st = os.lstat(self._full(path))
        return {
            key: getattr(st, key)
            for key in (
                "st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_mtime",
                "st_ctime", "st_ino",
            )
        }

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._full(path))

    def readlink(self, path):
        return os.readlink(self._full(path))

    def statfs(self, path):
        st = os.statvfs(self._full(path))
        return {
            key: getattr(st, key)
            for key in (
                "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
                "f_flag", "f_frsize", "f_namemax",
            )
        }

    def chmod(self, path, mode):
        os.chmod(self._full(path), mode)

    def chown(self, path, uid, gid):
        os.lchown(self._full(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._full(path), times, follow_symlinks=False)

    def mkdir(self, path, mode):
        self._refuse_in(path)
        os.mkdir(self._full(path), mode)

    def rmdir(self, path):
        self._refuse_in(path)
        os.rmdir(self._full(path))

    def unlink(self, path):
        self._refuse_in(path)
        os.unlink(self._full(path))

    def symlink(self, target, source):
        self._refuse_in(target)
        os.symlink(source, self._full(target))

    def link(self, target, source):
        self._refuse_in(target)
        os.link(self._full(source), self._full(target))

    def rename(self, old, new):
        self._refuse_in(old)
        self._refuse_in(new)
        if self._fault("rename_eio"):
            raise FuseOSError(errno.EIO)
        os.rename(self._full(old), self._full(new))

    # Files.
    def open(self, path, flags):
        return self._opened(path, os.open(self._full(path), flags), flags)

    def create(self, path, mode, fi=None):
        self._refuse_in(path)
        flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
        return self._opened(path, os.open(self._full(path), flags, mode), flags)

    def truncate(self, path, length, fh=None):
        if fh is not None:
            os.ftruncate(fh, length)
        else:
            os.truncate(self._full(path), length)

    def read(self, path, size, offset, fh):
        _, _, number = self.handles.get(fh, (path, False, 1))
        only = self._fault("only")
        applies = number >= (self._fault("from_open") or 1) and (
            not only or path.endswith(only)
        )
        limit = self._fault("short_reads")
        if applies and limit:
            size = min(size, limit)
        # As a bad sector does: what lies before it comes, a read from it on fails.
        at = self._fault("read_eio_at")
        if applies and at is not None:
            if offset >= at:
                raise FuseOSError(errno.EIO)
            size = min(size, at - offset)
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        limit = self._fault("enospc_after")
        if limit is not None:
            with self.mutex:
                room = limit - self.written
                if room <= 0:
                    raise FuseOSError(errno.ENOSPC)
                data = data[:room]
                self.written += len(data)
        return os.pwrite(fh, data, offset)

    def fsync(self, path, datasync, fh):
        if self._fault("fsync_eio"):
            raise FuseOSError(errno.EIO)
        os.fsync(fh)

    def flush(self, path, fh):
        _, writable, _ = self.handles.get(fh, (path, False, 0))
        if writable and self._fault("close_eio"):
            raise FuseOSError(errno.EIO)

    def release(self, path, fh):
        self.handles.pop(fh, None)
        os.close(fh)


def unmount_when_orphaned(mountpoint):
    """Should the suite that started us be killed before it unmounts, we unmount ourselves."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    tool = shutil.which("fusermount3") or shutil.which("fusermount")
    subprocess.call([tool, "-u", "-z", mountpoint], stderr=subprocess.DEVNULL)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: faultfs.py ROOT MOUNTPOINT CONTROL")
    root, mountpoint, control = sys.argv[1:]
    threading.Thread(target=unmount_when_orphaned, args=(mountpoint,), daemon=True).start()
    FUSE(FaultFS(root, control), mountpoint, foreground=True, nothreads=True, direct_io=True,
         use_ino=True)


if __name__ == "__main__":
    main()
