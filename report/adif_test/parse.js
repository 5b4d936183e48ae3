// Prints what adif-parser-ts makes of an ADI file, as JSON: node parse.js FILE
const fs = require("fs");
const { AdifParser } = require("adif-parser-ts");
process.stdout.write(JSON.stringify(AdifParser.parseAdi(fs.readFileSync(process.argv[2], "latin1"))));
