#pragma once
// What the transport panel needs of the patch's transport beyond Trunel:
// its In and Out points, the position and the moves. The transport module
// implements this beside Trunel; the panel finds it with dynamic_cast. GUI
// thread.

#include <string>

namespace zentor
{

class TransportModule
{
public:
    virtual ~TransportModule() = default;

    // In for exactly 0, Out for exactly 1, else In + (Out - In) x fraction.
    virtual void locate(double fraction) = 0;
    // -1 while playing with a move not yet taken; else where the position
    // lies between In and Out, in [0, 1].
    virtual double getPositionFraction() const = 0;
    virtual double getInPPQ() const = 0;
    virtual double getOutPPQ() const = 0;
    virtual void getInText(std::string& text) const = 0;
    virtual void getOutText(std::string& text) const = 0;
    // The music-time text; the quarter notes go into the argument.
    virtual std::string getPosition(double& quarterNotes) const = 0;
    // Whether In or Out changed other than by the panel's own call; cleared.
    virtual bool takeChanged() = 0;
    // Sets a point from music time or quarter-note text; result gets its
    // quarter notes, the answer is its music-time text.
    virtual std::string setIn(const std::string& musicTime, const std::string& ppqText, double& result,
                              bool isMusicTime) = 0;
    virtual std::string setOut(const std::string& musicTime, const std::string& ppqText, double& result,
                               bool isMusicTime) = 0;
};

} // namespace zentor
