#pragma once
// A type identifier that an older identifier stands for: a patch naming the
// old one gets a module of `identifier`, made by `owner`.

#include <string>

namespace zentor
{

class TrunelFactory;

struct TypeAlias
{
    std::string identifier;
    TrunelFactory* owner = nullptr;
};

} // namespace zentor
