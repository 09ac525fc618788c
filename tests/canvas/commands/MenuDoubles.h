/*
 * Lets a test answer for the user: it sets the result fields, runs a menu command and then reads
 * what was recorded. A dialog call stores what it was asked and, where it has a result, hands back
 * the preset one, so the size of a vector tells how often that dialog was opened. Nothing is reset
 * between calls; recordings add up until a test clears them.
 */
#pragma once
// Doubles of what the menu handlers reach outside the canvas: a scripted
// dialog runner that records what it was asked, a media pool's path list
// and a group catalog that records the files it took.

#include "canvas/menus/MenuServices.h"
#include "model/groups/TrunelGroup.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <string>
#include <vector>

namespace zentor::test
{

class ScriptedDialogs : public canvas::CanvasDialogs
{
public:
    int runPolyphony(Trunel& module, canvas::PolyphonySettings& settings) override
    {
        polyphonyAsked.push_back(module.getName());
        // Written even when the result is cancel, so a handler must go by the returned value and
        // not by the settings.
        settings = polyphony;
        return polyphonyResult;
    }
    void runVirtualParameters(TrunelGroup& group) override { parametersAsked.push_back(group.getName()); }
    int runControllerChoice(const std::vector<std::string>& names, int& chosen) override
    {
        choices.push_back(names);
        // Runs as if the dialog were open: after the names are recorded and before choice is read,
        // so the hook can still change the answer. The check is needed because calling an empty
        // std::function throws.
        if (onChoice)
            onChoice();
        chosen = choice;
        return choiceResult;
    }
    void runLearn(Parameter& parameter, MIDIParamsSource& source) override
    {
        learned.push_back(parameter.getName() + " <- " + source.getName());
    }
    bool chooseColour(const canvas::ByteColour& start, canvas::ByteColour& chosen) override
    {
        colourStarts.push_back(start);
        chosen = colour;
        return colourOk;
    }
    bool askYesNo(const std::string& title, const std::string& question) override
    {
        questions.push_back(title + ": " + question);
        return answer;
    }
    bool chooseGroupFile(const std::string& defaultName, std::string& path) override
    {
        proposedNames.push_back(defaultName);
        // The path is filled in even if groupFileOk is false, like the colour in chooseColour.
        path = groupPath;
        return groupFileOk;
    }

    // This one starts as cancel while the other answers start as accepted, so a test that wants
    // the settings applied has to set it.
    int polyphonyResult = canvas::DialogResult::cancel;
    canvas::PolyphonySettings polyphony;
    int choiceResult = canvas::DialogResult::ok;
    int choice = 0;
    std::function<void()> onChoice;
    canvas::ByteColour colour{10, 20, 30};
    bool colourOk = true;
    bool answer = true;
    std::string groupPath;
    bool groupFileOk = true;

    std::vector<std::string> polyphonyAsked;
    std::vector<std::string> parametersAsked;
    std::vector<std::vector<std::string>> choices;
    std::vector<std::string> learned;
    std::vector<canvas::ByteColour> colourStarts;
    std::vector<std::string> questions;
    std::vector<std::string> proposedNames;
};

class ListedPool : public canvas::MediaPoolPaths
{
public:
    // Replaces the content of out instead of appending to it.
    void getAllPaths(std::vector<std::string>& out) override { out = paths; }
    std::vector<std::string> paths;
};

class RecordingCatalog : public canvas::GroupCatalog
{
public:
    // The catalog entry is left untouched; the path alone is kept.
    void addGroupFile(const std::string& path, CatalogEntry&) override { files.push_back(path); }
    std::vector<std::string> files;
};

} // namespace zentor::test
