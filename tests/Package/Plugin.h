// A plug-in of the consumer: a shared library that carries the static library inside it.
#pragma once

// Applies a text rule and decodes a bridge line through the library inside the plug-in; returns
// 0 when both give what they should, else 1 after saying what differed.
extern "C" int corvaneConsumerPluginCheck();
