#pragma once
// What the module factory asks of the running program: the group factory of
// the saved groups in the data folders, and the VST 2 and VST 3 factories over
// the per-user data folder with their probe programs beside the program. GUI
// thread.

#include "factory/FactoryEnvironment.h"

namespace zentor
{

struct ApplicationState;

class AppFactoryEnvironment : public FactoryEnvironment
{
public:
    // Points the group factory at the state's data folders 0 (per user) and
    // 1 (all users); the factory itself is made when first asked for.
    explicit AppFactoryEnvironment(const ApplicationState& state);

    TrunelFactory* getGroupFactory() override;
    void destroyGroupFactory() override;
    // None when the probe program is not beside the program: plug-ins are
    // never loaded into the program to be scanned.
    std::unique_ptr<TrunelFactory> makeVSTFactory() override;
    void addVSTTypeAliases(TrunelFactory& vstFactory, std::map<std::string, TypeAlias>& table) override;
    // Likewise the VST 3 factory, with its own probe program.
    std::unique_ptr<TrunelFactory> makeVST3Factory() override;

private:
    const ApplicationState& state;
};

} // namespace zentor
