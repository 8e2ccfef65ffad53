// Page script of the shell's windows: injected at document start, after the boot globals and
// the framework's page-side API, before the page's own scripts. It joins three independent
// sections, in the order they run, each an immediately invoked function with its own
// once-only guard; they share only the maker's domain and the invoke step defined here.
//
// The build passes this file through CMake's configure_file (@ONLY): it fills in the maker's
// domain and the text of each section file (taken as it is), so write no other word between
// two at-signs here.
(function() {
'use strict';

var MAKER_DOMAIN = '@TAMZO_MAKER_DOMAIN@';

// Taken now, before any script of the page can replace it.
var Err = Error;

// Calls the framework's invoke function, looked up at each call: the public page-side API
// object's first, then the internal IPC object's. Answers what the call answers (`args` is an
// empty object when none is given); throws "no shell" when neither object has the function,
// and passes on whatever the lookup or the call throws.
function invoke(name, args) {
  var api = window.desktopShell;
  if (!api || typeof api.invoke !== 'function') api = window.__desktopShellIpc;
  if (!api || typeof api.invoke !== 'function') throw new Err('no shell');
  return api.invoke(name, args || {});
}

// clang-format off
@TAMZO_DESKTOP_BRIDGE_JS@
@TAMZO_SCOPE_GUARD_JS@
@TAMZO_CATALOGUE_BRIDGE_JS@
// clang-format on
})();
