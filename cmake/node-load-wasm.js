// The node program reads its .wasm beside it from disk. Without this, node 20's built-in fetch is
// taken for a browser's and fails on a file path.
Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'zq.wasm'));
