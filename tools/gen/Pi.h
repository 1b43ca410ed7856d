#pragma once
// π as the generators compute with it: the pictures' angles and the
// synthesiser's phases use this one value.
namespace gen {

constexpr float kPi = 3.14159265358979f;

} // namespace gen
