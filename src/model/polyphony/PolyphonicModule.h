#pragma once
// A module that runs voices of a group (the polyphonic module). The module
// class implements this beside Trunel; the patch serializer finds it with
// dynamic_cast. GUI thread.

#include <cstdint>
#include <vector>

namespace zentor
{

class Trunel;

class PolyphonicModule
{
public:
    virtual ~PolyphonicModule() = default;

    virtual bool getRetrigger() const = 0;
    // Note protection: 0 none, 1 all, 2 lowest, 3 highest.
    virtual int32_t getVoiceAllocationMode() const = 0;
    // 0 arbitrary, 1 quietest, 2 closest, 3 oldest, 4 newest.
    virtual int32_t getVoiceStealingMode() const = 0;
    virtual uint64_t getVoiceCount() const = 0;
    // The voice modules, first voice first; owned by the module.
    virtual void getVoices(std::vector<Trunel*>& out) = 0;

    virtual void setRetrigger(bool on) = 0;
    virtual void setVoiceAllocationMode(int32_t mode) = 0;
    virtual void setVoiceStealingMode(int32_t mode) = 0;
};

} // namespace zentor
