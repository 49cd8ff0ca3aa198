#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

// application/x-www-form-urlencoded, for queries and bodies alike.
namespace helmwise {

std::string encode_form_pairs(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs);
/// Of a repeated name the last value stays. What is not UTF-8 reads as U+FFFD.
std::map<std::string, std::string> decode_form_pairs(std::string_view form);

} // namespace helmwise
