// Reading a whole file that a program names (a picture, a sound) into memory, with the reason
// in a sentence when it cannot be. Not installed.
#ifndef QUILLBY_FILEREADING_H
#define QUILLBY_FILEREADING_H

#include <string>
#include <vector>

namespace quillby {

// Reads the whole file, of at most 256 MiB; on failure returns false and says why in problem
// ("no such file: cat.png, looked for in /home/me"), naming the file as a kind ("picture").
bool ReadWholeFile(const std::string& name, const char* kind, std::vector<unsigned char>& bytes,
                   std::string& problem);

} // namespace quillby

#endif
