#pragma once
// What the module factory asks of the running program: the group factory of
// the saved groups in the data folders. GUI thread.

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
};

} // namespace zentor
