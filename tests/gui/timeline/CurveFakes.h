#pragma once
// A curve that records what the breakpoint layer asks of it, as the
// envelope's store would answer (an existing x or a NaN is refused), and a
// host for the layer around it.

#include "gui/timeline/TLLayer.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace zentor::test
{

class RecordingCurve : public TLLayerGraphParent
{
public:
    Points getPoints() override { return points; }
    double getPosition() override
    {
        ++positionReads;
        return position;
    }
    void getPositions(std::vector<double>& out) override
    {
        ++positionReads;
        out.insert(out.end(), heads.begin(), heads.end());
    }
    bool hasMultiplePositions() override { return heads.size() > 1; }
    void addPoint(double x, double y) override
    {
        std::ostringstream call;
        call << "add " << x << " " << y;
        calls.push_back(call.str());
        if (!std::isnan(x))
            points.emplace(x, y);
    }
    void deletePoint(double x) override
    {
        std::ostringstream call;
        call << "delete " << x;
        calls.push_back(call.str());
        points.erase(x);
    }
    void setSlideMode(bool on) override { slide = on; }
    bool getSlideMode() override { return slide; }

    void extentChanged() override { ++extentChanges; }
    void captureMouse() override { ++captures; }
    void releaseMouse() override { ++releases; }
    void showCoordinates(double x, double y) override
    {
        std::ostringstream text;
        text << x << " " << y;
        status = text.str();
    }

    Points points;
    std::vector<std::string> calls;
    bool slide = false;
    double position = 0.0;
    std::vector<double> heads;
    int positionReads = 0;
    int extentChanges = 0;
    int captures = 0;
    int releases = 0;
    std::string status;
};

} // namespace zentor::test
