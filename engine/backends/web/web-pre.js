// The save folder (/save) lives in IndexedDB: read in before main() runs, so the key/value store opens on the
// player's data; written back after commits (WebBackend asks) and whenever the page hides or goes away.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('brontel-saves');
  FS.syncfs(true, function (err) {
    if (err) console.error('brontel: the saved data could not be read: ' + err);
    removeRunDependency('brontel-saves');
  });
});

// One copy at a time; a request that comes meanwhile gets a copy of its own after it.
Module['brontelSaves'] = { busy: false, again: false, flushed: 0 };
Module['brontelFlushSaves'] = function () {
  var s = Module['brontelSaves'];
  if (s.busy) { s.again = true; return; }
  s.busy = true;
  FS.syncfs(false, function (err) {
    s.busy = false;
    if (err) console.error('brontel: the saved data could not be written: ' + err);
    else s.flushed++;
    if (s.again) { s.again = false; Module['brontelFlushSaves'](); }
  });
};
document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'hidden' && typeof FS !== 'undefined') Module['brontelFlushSaves']();
});
window.addEventListener('pagehide', function () {
  if (typeof FS !== 'undefined') Module['brontelFlushSaves']();
});
