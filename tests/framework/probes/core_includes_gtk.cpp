// Must not build: the framework core does not link GTK.
#include <gtk/gtk.h>
