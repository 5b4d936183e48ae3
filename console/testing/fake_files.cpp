/*
 * Keeps a whole file system in memory, with errors returned as errno values and 0 for success.
 * nodes_ maps a resolved path to a shared node, and open_ maps a handle to a node with a position,
 * so an open file outlives its name. An operation such as openRead() takes the lock, asks
 * injected() for a planned error, turns the path into a key with resolve(), and then checks and
 * changes the tree. Methods call each other with the lock held, so mutex_ has to be one that its
 * owner can lock again. The set-up helpers use normalize() instead, which does not follow links.
 */
#include "console/testing/fake_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

namespace con {
namespace {

// Path components without empty and "." ones; ".." is kept for the resolver.
std::deque<std::string> split(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    // j == i is an empty component, from a leading, doubled or trailing slash: "/a//./b/" gives
    // "a" and "b".
    if (j > i && path.compare(i, j - i, ".") != 0) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// "" is the current directory, "/" the root; both always exist.
std::string join(const std::string& dir, const std::string& name) {
  // No slash after the current directory, so relative keys stay relative: "" and "a" give "a",
  // while "/" and "a" give "/a", a different node.
  if (dir.empty()) return name;
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

// The inverse of join(): "a/b" gives "a", "a" gives "" and "/a" gives "/". The two roots are their
// own parents, so ".." cannot climb above them.
std::string parentOf(const std::string& path) {
  if (path == "/" || path.empty()) return path;
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Works on the text alone: "/a/./b/../c" becomes "/a/c" even if b is a link.
std::string normalize(const std::string& path) {
  std::string out = !path.empty() && path[0] == '/' ? "/" : "";
  for (const std::string& part : split(path)) out = part == ".." ? parentOf(out) : join(out, part);
  return out;
}

constexpr uint64_t kFakeDevice = 0xfa4e;
constexpr int kMaxLinkHops = 40;

}  // namespace

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::find(const std::string& resolvedPath) const {
  auto it = nodes_.find(resolvedPath);
  return it == nodes_.end() ? nullptr : it->second;
}

// The roots have no entry in nodes_, so their nodes are made on first use and kept in roots_. That
// gives each a stable inode, and paths() does not list them.
std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::findOrRoot(const std::string& resolvedPath) {
  if (!resolvedPath.empty() && resolvedPath != "/") return find(resolvedPath);
  std::shared_ptr<Node>& root = roots_[resolvedPath];
  if (!root) {
    root = std::make_shared<Node>();
    root->info.type = FileType::Directory;
    root->info.mode = 0755;
    root->info.device = kFakeDevice;
    root->info.inode = nextInode_++;
  }
  return root;
}

bool FakeFileSystem::isDirectory(const std::string& resolvedPath) const {
  if (resolvedPath.empty() || resolvedPath == "/") return true;
  auto node = find(resolvedPath);
  return node && node->info.type == FileType::Directory;
}

int FakeFileSystem::resolve(const std::string& path, bool followLast, std::string* out) const {
  if (path.empty()) return ENOENT;
  std::deque<std::string> todo = split(path);
  std::string current = path[0] == '/' ? "/" : "";
  int hops = 0;
  while (!todo.empty()) {
    std::string part = std::move(todo.front());
    todo.pop_front();
    if (part == "..") {
      current = parentOf(current);
      continue;
    }
    // Checked before each step down: a/b/c gives ENOTDIR if a/b is a file and ENOENT if it is
    // missing.
    if (!isDirectory(current)) return find(current) ? ENOTDIR : ENOENT;
    std::string next = join(current, part);
    auto node = find(next);
    if (node && node->info.type == FileType::Symlink && (!todo.empty() || followLast)) {
      // The 40th link is still followed and the 41st fails, which ends a loop of links.
      if (++hops > kMaxLinkHops) return ELOOP;
      const std::string& target = node->linkTarget;
      if (target.empty()) return ENOENT;
      std::deque<std::string> parts = split(target);
      todo.insert(todo.begin(), parts.begin(), parts.end());
      // A relative target goes on from the directory that holds the link, which current still
      // names.
      if (target[0] == '/') current = "/";
      continue;
    }
    current = std::move(next);
  }
  *out = current;
  return 0;
}

// Whether a name can be added to or taken from the parent directory: 0 or the error. Only the
// owner's write bit counts, and a root, having no node, is refused only by readOnlyDirectories.
int FakeFileSystem::parentWritable(const std::string& resolvedPath) const {
  std::string parent = parentOf(resolvedPath);
  if (!isDirectory(parent)) return find(parent) ? ENOTDIR : ENOENT;
  if (readOnlyDirectories) return EACCES;
  auto node = find(parent);
  if (node && !(node->info.mode & 0200)) return EACCES;
  return 0;
}

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::makeNode(const std::string& path,
                                                               FileType type, uint32_t mode) {
  auto node = std::make_shared<Node>();
  node->info.type = type;
  node->info.mode = mode & 07777;
  node->info.device = kFakeDevice;
  node->info.inode = nextInode_++;
  // Replaces whatever had this path. Handles open on the old node keep it and its data.
  nodes_[path] = node;
  return node;
}

FileHandle FakeFileSystem::openHandle(std::shared_ptr<Node> node, bool writable) {
  // Numbers are not reused, so a closed handle stays invalid and gives EBADF.
  FileHandle handle = nextHandle_++;
  open_[handle] = OpenFile{std::move(node), 0, writable};
  return handle;
}

// Returns the planned error for this call, or 0. With skip 1 and count 2, the first call passes,
// the next two fail, and the rule is then erased.
int FakeFileSystem::injected(Op op) {
  auto it = faults_.find(op);
  if (it == faults_.end()) return 0;
  Fault& fault = it->second;
  if (fault.skip > 0) {
    --fault.skip;
    return 0;
  }
  int error = fault.error;
  if (--fault.count <= 0) faults_.erase(it);
  return error;
}

void FakeFileSystem::failOn(Op op, int error, int skip, int count) {
  const std::lock_guard lock(mutex_);
  // A new rule replaces the earlier one for the same operation; a count of 0 or less changes
  // nothing.
  if (count > 0) faults_[op] = Fault{error, skip, count};
}

// The helpers that set up a tree make the directories on the way, as mkdir -p does.
void FakeFileSystem::addDirectory(const std::string& path, uint32_t mode) {
  const std::lock_guard lock(mutex_);
  std::string p = normalize(path);
  // An existing directory keeps its mode. This also ends the recursion, since the roots count as
  // directories.
  if (isDirectory(p)) return;
  // Parents get the default mode, not the one asked for p.
  addDirectory(parentOf(p));
  makeNode(p, FileType::Directory, mode);
}

void FakeFileSystem::addFile(const std::string& path, std::string_view data, uint32_t mode) {
  const std::lock_guard lock(mutex_);
  std::string p = normalize(path);
  addDirectory(parentOf(p));
  // Adding a file again makes a new node with a new inode, so a handle opened earlier still reads
  // the old data.
  makeNode(p, FileType::Regular, mode)->data.assign(data);
}

void FakeFileSystem::addNode(const std::string& path, FileType type) {
  const std::lock_guard lock(mutex_);
  std::string p = normalize(path);
  addDirectory(parentOf(p));
  makeNode(p, type, type == FileType::Directory ? 0755 : 0644);
}

void FakeFileSystem::addSymlink(const std::string& path, const std::string& target) {
  const std::lock_guard lock(mutex_);
  std::string p = normalize(path);
  addDirectory(parentOf(p));
  // The target is stored unchecked and may name nothing, which makes a dangling link.
  makeNode(p, FileType::Symlink, 0777)->linkTarget = target;
}

bool FakeFileSystem::exists(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  if (path.empty()) return false;
  // The path is not resolved, so a dangling link exists, and a name reached only through a link to
  // a directory does not.
  std::string p = normalize(path);
  return isDirectory(p) || find(p) != nullptr;
}

// Follows links and bypasses injected(), so a check does not use up a planned fault. A missing
// file and an empty one both give "".
std::string FakeFileSystem::contents(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  std::string p;
  if (resolve(path, true, &p) != 0) return "";
  auto node = find(p);
  return node ? node->data : "";
}

std::vector<std::string> FakeFileSystem::paths() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [path, node] : nodes_) out.push_back(path);
  return out;
}

int FakeFileSystem::openRead(const std::string& path, FileHandle* out) {
  const std::lock_guard lock(mutex_);
  if (int e = injected(Op::OpenRead)) return e;
  std::string p;
  if (int e = resolve(path, true, &p)) return e;
  // A directory can be opened too, the roots included; read() then answers EISDIR.
  auto node = findOrRoot(p);
  if (!node) return ENOENT;
  if (node->info.type == FileType::Socket) return ENXIO;
  if (!(node->info.mode & 0400)) return EACCES;
  *out = openHandle(node, false);
  return 0;
}

// Neither creates nor truncates: writing starts at position 0 over the old data. create() is the
// call that empties a file.
int FakeFileSystem::openWrite(const std::string& path, FileHandle* out) {
  const std::lock_guard lock(mutex_);
  if (int e = injected(Op::OpenWrite)) return e;
  std::string p;
  if (int e = resolve(path, true, &p)) return e;
  if (isDirectory(p)) return EISDIR;
  auto node = find(p);
  if (!node) return ENOENT;
  if (node->info.type == FileType::Socket) return ENXIO;
  if (!(node->info.mode & 0200)) return EACCES;
  *out = openHandle(node, true);
  return 0;
}

// A FIFO's other end is always there in the fake: nothing waits.
int FakeFileSystem::openWaiting(const std::string& path, bool forWriting, FileHandle* out) {
  const std::lock_guard lock(mutex_);
  // Takes the lock a second time on the same thread, and shares the planned faults of openRead and
  // openWrite.
  return forWriting ? openWrite(path, out) : openRead(path, out);
}

int FakeFileSystem::create(const std::string& path, uint32_t mode, bool exclusive,
                           FileHandle* out) {
  const std::lock_guard lock(mutex_);
  if (int e = injected(Op::Create)) return e;
  std::string p;
  // Resolved without following a final link, so that the exclusive check sees the link's own name.
  if (int e = resolve(path, false, &p)) return e;
  // An exclusive create fails on any name that is taken, a dangling link included.
  if (exclusive && (isDirectory(p) || find(p))) return EEXIST;
  // Resolved again through the link: creating "l" that points to a missing "t" makes the file "t".
  if (int e = resolve(path, true, &p)) return e;
  if (isDirectory(p)) return EISDIR;
  if (auto node = find(p)) {
    if (node->info.type == FileType::Socket) return ENXIO;
    if (!(node->info.mode & 0200)) return EACCES;
    // Truncates the node in place, so other handles on it see the empty file, and their positions
    // may now lie past its end.
    if (node->info.type == FileType::Regular) node->data.clear();
    *out = openHandle(node, true);
    return 0;
  }
  if (int e = parentWritable(p)) return e;
  *out = openHandle(makeNode(p, FileType::Regular, mode), true);
  return 0;
}

int FakeFileSystem::createUnnamed(const std::string& directory, uint32_t mode, FileHandle* out) {
  const std::lock_guard lock(mutex_);
  if (!unnamedFiles) return EOPNOTSUPP;
  if (int e = injected(Op::Create)) return e;
  std::string p;
  // resolve() refuses an empty path, so "." stands in for the current directory.
  if (int e = resolve(directory.empty() ? "." : directory, true, &p)) return e;
  if (!isDirectory(p)) return find(p) ? ENOTDIR : ENOENT;
  // parentWritable() checks the parent of what it is given, so a made-up name inside p makes it
  // check p itself.
  if (int e = parentWritable(join(p, "unnamed"))) return e;
  auto node = std::make_shared<Node>();
  node->info.mode = mode & 07777;
  // The node is not put into nodes_: it lives as long as its handle, unless link() gives it a
  // name.
  node->info.links = 0;
  node->info.device = kFakeDevice;
  node->info.inode = nextInode_++;
  *out = openHandle(std::move(node), true);
  return 0;
}

int FakeFileSystem::link(FileHandle file, const std::string& path) {
  const std::lock_guard lock(mutex_);
  if (int e = injected(Op::Link)) return e;
  auto it = open_.find(file);
  if (it == open_.end()) return EBADF;
  std::string p;
  if (int e = resolve(path, false, &p)) return e;
  if (isDirectory(p) || find(p)) return EEXIST;
  if (int e = parentWritable(p)) return e;
  ++it->second.node->info.links;
  // The name shares the node with the handle, so later writes through the handle show under the
  // path.
  nodes_[p] = it->second.node;
  return 0;
}

namespace {
// Sizes are worked out from the data at each call, so no write has to keep info.size up to date.
FileInfo infoOfNode(const FakeFileSystem::Node& node) {
  FileInfo info = node.info;
  if (info.type == FileType::Regular) info.size = node.data.size();
  if (info.type == FileType::Symlink) info.size = node.linkTarget.size();
  return info;
}
}  // namespace

int FakeFileSystem::info(const std::string& path, bool followLinks, FileInfo* out) {
  const std::lock_guard lock(mutex_);
  if (int e = injected(Op::Info)) return e;
  std::string p;
  if (int e = resolve(path, followLinks, &p)) return e;
  auto node = findOrRoot(p);
  if (!node) return ENOENT;
  *out = infoOfNode(*node);
  // Set on the copy handed out only; the node keeps its real inode.
  if (unknownIds) out->inode = 0;
  return 0;
}

int FakeFileSystem::infoOf(FileHandle file, FileInfo* out) {
  const std::lock_guard lock(mutex_);
  if (int e = injected(Op::Info)) return e;
  auto it = open_.find(file);
  if (it == open_.end()) return EBADF;
  *out = infoOfNode(*it->second.node);
  if (unknownIds) out->inode = 0;
  return 0;
}

int FakeFileSystem::read(FileHandle file, void* buffer, std::size_t size, std::size_t* got) {
  const std::lock_guard lock(mutex_);
  *got = 0;
  if (int e = injected(Op::Read)) return e;
  auto it = open_.find(file);
  // A handle goes one way: one opened for writing cannot be read, and write() refuses one opened
  // for reading.
  if (it == open_.end() || it->second.writable) return EBADF;
  OpenFile& f = it->second;
  if (f.node->info.type == FileType::Directory) return EISDIR;
  if (f.node->info.type != FileType::Regular) return 0;  // a FIFO without a writer, /dev/null
  const std::string& data = f.node->data;
  // The test also guards the subtraction, which would wrap if the file had been truncated below
  // the position. A readLimit_ of 0 is no limit; with 10, a 25-byte file comes as 10, 10, 5 and
  // then 0 bytes.
  if (f.position < data.size()) {
    *got = std::min(readLimit_ ? std::min(size, readLimit_) : size, data.size() - f.position);
    std::memcpy(buffer, data.data() + f.position, *got);
    f.position += *got;
  }
  return 0;
}

int FakeFileSystem::write(FileHandle file, const void* buffer, std::size_t size, std::size_t* put) {
  const std::lock_guard lock(mutex_);
  *put = 0;
  if (int e = injected(Op::Write)) return e;
  auto it = open_.find(file);
  if (it == open_.end() || !it->second.writable) return EBADF;
  OpenFile& f = it->second;
  // A limit makes short writes: with 4, a 10-byte write reports 4, and the caller has to send the
  // rest.
  std::size_t n = writeLimit_ ? std::min(size, writeLimit_) : size;
  if (f.node->info.type == FileType::Regular) {
    std::string& data = f.node->data;
    // Grows the file only when needed, so a write inside it keeps the tail. If the file was
    // truncated below the position, the gap is filled with zero bytes.
    if (data.size() < f.position + n) data.resize(f.position + n);
    std::memcpy(data.data() + f.position, buffer, n);
  }
  f.position += n;
  *put = n;
  return 0;
}

int FakeFileSystem::sync(FileHandle file) {
  const std::lock_guard lock(mutex_);
  if (int e = injected(Op::Sync)) return e;
  return open_.count(file) ? 0 : EBADF;
}

int FakeFileSystem::setOwnerAndMode(FileHandle file, uint32_t uid, uint32_t gid, uint32_t mode) {
  const std::lock_guard lock(mutex_);
  if (int e = injected(Op::SetOwnerAndMode)) return e;
  auto it = open_.find(file);
  if (it == open_.end()) return EBADF;
  // Changes the shared node, so the path and other handles see it at once.
  FileInfo& info = it->second.node->info;
  info.uid = uid;
  info.gid = gid;
  info.mode = mode & 07777;
  return 0;
}

int FakeFileSystem::close(FileHandle file) {
  const std::lock_guard lock(mutex_);
  auto it = open_.find(file);
  if (it == open_.end()) return EBADF;
  open_.erase(it);
  // The handle is already gone when a planned error is returned, so a failed close must not be
  // repeated: the second would give EBADF.
  return injected(Op::Close);
}

int FakeFileSystem::remove(const std::string& path) {
  const std::lock_guard lock(mutex_);
  if (int e = injected(Op::Remove)) return e;
  std::string p;
  // A final link is not followed: the link is removed and its target stays.
  if (int e = resolve(path, false, &p)) return e;
  if (isDirectory(p)) return EISDIR;
  if (!find(p)) return ENOENT;
  if (int e = parentWritable(p)) return e;
  // Drops only the name; handles still open keep the node alive.
  nodes_.erase(p);
  return 0;
}

int FakeFileSystem::rename(const std::string& from, const std::string& to) {
  const std::lock_guard lock(mutex_);
  if (int e = injected(Op::Rename)) return e;
  std::string src, dst;
  if (int e = resolve(from, false, &src)) return e;
  if (int e = resolve(to, false, &dst)) return e;
  auto node = find(src);
  // A root has no node in nodes_, so it is told apart from a missing name here.
  if (!node) return src.empty() || src == "/" ? EBUSY : ENOENT;
  if (src == dst) return 0;
  if (int e = parentWritable(src)) return e;
  if (int e = parentWritable(dst)) return e;
  bool moveDirectory = node->info.type == FileType::Directory;
  std::string srcPrefix = src + "/";
  // A directory cannot move into itself: a to a/b fails. The slash in the prefix lets a move to
  // ab.
  if (moveDirectory && dst.compare(0, srcPrefix.size(), srcPrefix) == 0) return EINVAL;
  if (dst.empty() || dst == "/") return EBUSY;
  if (auto target = find(dst)) {
    bool targetDirectory = target->info.type == FileType::Directory;
    if (targetDirectory && !moveDirectory) return EISDIR;
    if (!targetDirectory && moveDirectory) return ENOTDIR;
    if (targetDirectory) {
      std::string dstPrefix = dst + "/";
      // The keys are sorted, so the first one not below "b/" is a child of b if b has any.
      auto child = nodes_.lower_bound(dstPrefix);
      if (child != nodes_.end() && child->first.compare(0, dstPrefix.size(), dstPrefix) == 0) {
        return ENOTEMPTY;
      }
    }
  }
  // Entries are taken out first and put back after the loop, so it does not meet moved names
  // again.
  std::vector<std::pair<std::string, std::shared_ptr<Node>>> moved;
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->first == src ||
        (moveDirectory && it->first.compare(0, srcPrefix.size(), srcPrefix) == 0)) {
      // Only the front of the key changes: when a becomes b, "a/x/y" becomes "b/x/y". The nodes,
      // and so inodes and open handles, stay the same.
      moved.emplace_back(dst + it->first.substr(src.size()), it->second);
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [path, moving] : moved) nodes_[path] = std::move(moving);
  return 0;
}

int FakeFileSystem::listDirectory(const std::string& path, std::vector<std::string>* names) {
  const std::lock_guard lock(mutex_);
  if (int e = injected(Op::List)) return e;
  std::string p;
  if (int e = resolve(path, true, &p)) return e;
  if (!isDirectory(p)) return find(p) ? ENOTDIR : ENOENT;
  names->clear();
  for (const auto& [nodePath, node] : nodes_) {
    // Direct children only. A root is its own parent, so p itself has to be left out.
    if (nodePath != p && parentOf(nodePath) == p) {
      // Cuts off the directory and its slash: nothing for "", one character for "/", and two for
      // "a".
      names->push_back(nodePath.substr(p.empty() ? 0 : p == "/" ? 1 : p.size() + 1));
    }
  }
  std::sort(names->begin(), names->end());
  return 0;
}

int FakeFileSystem::readLink(const std::string& path, std::string* target) {
  const std::lock_guard lock(mutex_);
  if (int e = injected(Op::ReadLink)) return e;
  std::string p;
  if (int e = resolve(path, false, &p)) return e;
  auto node = find(p);
  // A root exists without a node, so it gets EINVAL as not being a link, and not ENOENT.
  if (!node && !isDirectory(p)) return ENOENT;
  if (!node || node->info.type != FileType::Symlink) return EINVAL;
  *target = node->linkTarget;
  return 0;
}

int FakeFileSystem::openHandles() const {
  const std::lock_guard lock(mutex_);
  // Lets a test check that each file opened was closed; a close that returned a planned error
  // counts as closed.
  return static_cast<int>(open_.size());
}

bool FakeFileSystem::directoryWritable(const std::string& path) {
  const std::lock_guard lock(mutex_);
  std::string p;
  if (resolve(path.empty() ? "." : path, true, &p) != 0 || !isDirectory(p)) return false;
  if (readOnlyDirectories) return false;
  auto node = find(p);
  // No node here means a root, which has no mode to refuse the write.
  return !node || (node->info.mode & 0200);
}

}  // namespace con
