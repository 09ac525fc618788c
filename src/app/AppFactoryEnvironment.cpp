/*
 * Hands the application state's two data folders to the group factory, then passes on requests for
 * that one shared factory and for its removal, keeping no state here.
 */
#include "app/AppFactoryEnvironment.h"

#include "app/ApplicationState.h"
#include "factory/GroupFactory.h"

namespace zentor
{

AppFactoryEnvironment::AppFactoryEnvironment(const ApplicationState& state)
{
    std::string perUser;
    std::string allUsers;
    state.getDataDirectory(0, &perUser);
    state.getDataDirectory(1, &allUsers);
    GroupFactory::setDataFolders(perUser, allUsers);
}

TrunelFactory* AppFactoryEnvironment::getGroupFactory()
{
    return &GroupFactory::instance();
}

void AppFactoryEnvironment::destroyGroupFactory()
{
    GroupFactory::destroy();
}

} // namespace zentor
