#pragma once
// The application's side of the running instance: it makes the patch
// document, the canvas's replace and change-group commands, and reports
// errors through the program's message boxes. The media pool, plug-in
// rebuilds and the ReWire link come with their own subsystems; until then
// those answers are empty. Installed at start-up before the instance is
// made, removed after it is deleted. GUI thread.

#include "engine/InstanceServices.h"

namespace zentor
{

struct ApplicationState;

class AppInstanceServices : public InstanceServices
{
public:
    // Installs itself; state must outlive it.
    explicit AppInstanceServices(const ApplicationState& state);
    ~AppInstanceServices() override;
    AppInstanceServices(const AppInstanceServices&) = delete;
    AppInstanceServices& operator=(const AppInstanceServices&) = delete;

    // A TrunelDocument.
    std::unique_ptr<InstanceDocument> createDocument(TrunelInstance& instance) override;
    std::unique_ptr<UndoableCommand> createReplaceTrunelCommand(TrunelGroup* parent, Trunel* module,
                                                                const std::string& typeId,
                                                                TrunelInstance& instance) override;
    std::unique_ptr<UndoableCommand> createChangeGroupCommand(TrunelGroup* shown, TrunelGroup* target,
                                                              TrunelInstance& instance) override;
    void showCrashMessage(const std::string& caption, const std::string& text) override;
    // Kind 0 logs the text first; any other kind shows it quietly.
    void showError(const std::string& text, int kind, int style) override;
    void loadMediaFile(const std::string& path) override;
    bool applyIOChange(Trunel* module) override;
    void setReWireAudioInfo(int sampleRate, int blockSize) override;

private:
    const ApplicationState& state;
};

} // namespace zentor
