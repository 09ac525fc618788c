#include "gui/framework/EditorFrameParts.h"

#include "engine_records/TrunelContext.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/EntryDialogs.h"
#include "gui/widgets/ZToggleButton.h"
#include "model/Parameter.h"
#include "model/SyncSource.h"
#include "model/Trunel.h"

#include <wx/frame.h>
#include <wx/sizer.h>

namespace zentor::editor_frame
{

long frameStyle(long programStyle)
{
    return (programStyle ? programStyle : long(wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW)) &
           ~long(wxMAXIMIZE_BOX);
}

void fitBar(wxWindow* bar)
{
    bar->SetMinSize(wxDefaultSize);
    bar->InvalidateBestSize();
    bar->SetMinSize(bar->GetSizer()->GetMinSize());
    bar->Fit();
}

int intValue(Parameter* parameter)
{
    int value = 0;
    if (parameter)
        parameter->getValue(value);
    return value;
}

int syncEntryOf(const Choice& list, const SyncSource& source)
{
    for (unsigned i = 1; i < list.GetCount(); ++i)
        if (auto* entry = static_cast<SyncSource*>(list.GetClientData(i));
            entry && entry->getUID() == source.getUID())
            return int(i);
    return -1;
}

void followChosenSync(const Choice& list, Trunel& module)
{
    const int selection = list.GetSelection();
    auto* source =
        selection > 0 ? static_cast<SyncSource*>(list.GetClientData(unsigned(selection))) : nullptr;
    module.SyncListener::setSource(source);
    if (source)
        source->addListener(&module);
    if (TrunelContext* context = module.getContext())
        context->pushEvent(0, nullptr);
}

void renameModule(wxWindow* parent, Trunel& module)
{
    RenameDialog dialog(parent, wxString::FromUTF8(module.getName()));
    if (dialog.ShowModal() == wxID_OK)
        module.setName(dialog.getValue().utf8_string());
}

void toggleLearnButtonBack(ZToggleButton* learn)
{
    if (!learn)
        return;
    if (learn->isDown())
        learn->release();
    else
        learn->press();
}

} // namespace zentor::editor_frame
