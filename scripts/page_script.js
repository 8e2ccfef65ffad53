// Page script of the panel window: injected after the boot globals, before the page's own scripts.
