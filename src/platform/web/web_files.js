// The game's folder in the page: a working folder in memory that holds, before the program
// starts, the asset archives fetched from the site and the plain files kept in the browser's
// storage (IndexedDB). After every pass the kept files that the game has rewritten are stored
// again, each in one transaction, so a save is stored whole or not at all.
//
// The page configures it through Module:
//   zqFetchFiles: [{url, path, quietMs}]  fetched into the working folder; a file that cannot
//                               be fetched is left out, as a missing file is on the desktop, and
//                               reported to Module.zqFileMissing(path, why)
//   zqFileStalled(path, why, retry)  a file whose server went quiet for its quietMs: the program
//                               waits; retry() asks for it afresh
//   zqFileProgress(path, received, length)  as a file's bytes arrive (length null if unknown)
//   zqKeptFiles: ['data.dat']    kept in IndexedDB
//   zqFileStored(path)           called when a kept file has been stored
mergeInto(LibraryManager.library, {
  $ZqFiles__deps: ['$FS', '$ZqFetch'],
  $ZqFiles: {
    folder: '/zq',
    databaseName: 'zq',
    storeName: 'files',
    database: null,
    stored: {},  // path -> the file node last stored (a rewrite makes a new node)

    openDatabase: function() {
      return new Promise(function(resolve) {
        if (typeof indexedDB === 'undefined') return resolve(null);
        var request;
        try {
          request = indexedDB.open(ZqFiles.databaseName, 1);
        } catch (e) {
          return resolve(null);
        }
        request.onupgradeneeded = function() {
          request.result.createObjectStore(ZqFiles.storeName);
        };
        request.onsuccess = function() { resolve(request.result); };
        request.onerror = function() {
          console.warn('zq: saves are not kept: ' + request.error);
          resolve(null);
        };
      });
    },

    readKept: function(database, path) {
      return new Promise(function(resolve) {
        var request = database.transaction(ZqFiles.storeName, 'readonly')
                          .objectStore(ZqFiles.storeName).get(path);
        request.onsuccess = function() { resolve(request.result); };
        request.onerror = function() { resolve(undefined); };
      });
    },

    fetchInto: function(entry) {
      var progress = function(received, length) {
        if (Module['zqFileProgress']) Module['zqFileProgress'](entry.path, received, length);
      };
      return ZqFetch.bytes(entry.url, entry.quietMs, progress).then(function(bytes) {
        FS.writeFile(ZqFiles.folder + '/' + entry.path, new Uint8Array(bytes));
      }).catch(function(e) {
        var why = e && e.message ? e.message : String(e);
        console.warn('zq: ' + entry.url + ' could not be fetched: ' + why);
        // A stalled file may still come: the program waits for it while the player decides.
        if (e && e.timedOut && Module['zqFileStalled']) {
          return new Promise(function(resolve) {
            Module['zqFileStalled'](entry.path, why, function() {
              resolve(ZqFiles.fetchInto(entry));
            });
          });
        }
        if (Module['zqFileMissing']) Module['zqFileMissing'](entry.path, why);
      });
    },

    prepare: function() {
      FS.mkdir(ZqFiles.folder);
      FS.chdir(ZqFiles.folder);
      addRunDependency('zq-files');
      var fetches = (Module['zqFetchFiles'] || []).map(ZqFiles.fetchInto);
      var kept = ZqFiles.openDatabase().then(function(database) {
        ZqFiles.database = database;
        if (!database) return;
        return Promise.all((Module['zqKeptFiles'] || []).map(function(path) {
          return ZqFiles.readKept(database, path).then(function(bytes) {
            if (!(bytes instanceof Uint8Array)) return;
            FS.writeFile(ZqFiles.folder + '/' + path, bytes);
            ZqFiles.stored[path] = FS.lookupPath(ZqFiles.folder + '/' + path).node;
          });
        }));
      });
      Promise.all(fetches.concat([kept])).then(function() {
        removeRunDependency('zq-files');
      });
    },

    store: function(path, bytes) {
      if (!ZqFiles.database) return;
      var transaction = ZqFiles.database.transaction(ZqFiles.storeName, 'readwrite');
      transaction.objectStore(ZqFiles.storeName).put(bytes, path);
      transaction.oncomplete = function() {
        if (Module['zqFileStored']) Module['zqFileStored'](path);
      };
      transaction.onerror = function() {
        console.warn('zq: ' + path + ' was not kept: ' + transaction.error);
      };
    },
  },
  $ZqFiles__postset: 'addOnPreRun(ZqFiles.prepare);',

  zqFilesPersistChanged__deps: ['$ZqFiles'],
  zqFilesPersistChanged: function() {
    (Module['zqKeptFiles'] || []).forEach(function(path) {
      var node;
      try {
        node = FS.lookupPath(ZqFiles.folder + '/' + path).node;
      } catch (e) {
        return;  // not written yet
      }
      if (ZqFiles.stored[path] === node) return;
      ZqFiles.stored[path] = node;
      ZqFiles.store(path, FS.readFile(ZqFiles.folder + '/' + path));
    });
  },
});
