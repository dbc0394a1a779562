#pragma once
// Writing a whole buffer to a file descriptor: write(2) may take part of it, or be interrupted.

#include <string_view>

bool WriteAll(int fd, std::string_view data);  // every byte, or false on an error
