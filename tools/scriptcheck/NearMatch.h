#pragma once
#include <string>
#include <vector>

// The known name a misspelt one most likely meant: the same name in another
// case, one a few typing slips away, or the full name of an abbreviation or
// a beginning ("Source" for "Src" and back, "en" for "en_us"). Empty when
// none is close.
std::string nearestName(const std::string& word, const std::vector<std::string>& known);

// " (did you mean X?)" for the nearest name, or empty.
std::string didYouMean(const std::string& word, const std::vector<std::string>& known);
