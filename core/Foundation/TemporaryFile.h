// The names of the temporary files the writers make beside a target before it takes the
// target's name: drawn at random in the target's folder, told apart again (by the tests' double
// of the file system, which fails a target's temporary file where the target is made to fail),
// and taken by the first that is free.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corvane::TemporaryFile {

// A fresh name for a temporary file in the folder of `path`: "." + its name (cut to 200 bytes,
// which leaves room within the usual 255-byte limit of a name) + "." + 16 hexadecimal digits + ".tmp".
std::string pathBeside(std::string_view path);

// Whether `candidate` is a name pathBeside could have drawn for `path`.
bool isPathFor(std::string_view candidate, std::string_view path);

// Makes a new file under a fresh name beside `path` with `create`, which fails with EEXIST
// (SystemError) when the name is taken: another is drawn then, a few times. Gives back its path.
// A failure `create` tells of the drawn name is told of the folder instead ("create a file in").
std::string createBeside(std::string_view path, const std::function<void(const std::string&)>& create);

}  // namespace corvane::TemporaryFile
