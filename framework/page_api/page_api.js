// Page-side API of the desktop framework. Injected before each top-level document's own scripts.
(function () {
  "use strict";
})();
