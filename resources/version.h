#pragma once
// The component's version text: the file version with "," and "." written as
// "." and blanks removed ("1.0.0.1").
#include <string>

namespace pulsebook {
std::string ComponentVersionText();
}
