// Runs the plug-in's check: the program links the plug-in alone, not the static library.
#include "Plugin.h"

int main() { return corvaneConsumerPluginCheck(); }
