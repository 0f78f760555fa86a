// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginInstance.h"

namespace
{
using namespace Steinberg;

// The module's own classes, as its factory lists them.
const FUID componentClassId { 0xABCDEF01, 0x9182FAEB, 0x4272736E, 0x4F72766E };
// The component and controller IDs share all words but the second.
const FUID controllerClassId { 0xABCDEF01, 0x1234ABCD, 0x4272736E, 0x4F72766E };
} // namespace

PluginInstance::PluginInstance (IPluginFactory& factory)
    : component (createInstance<Vst::IComponent> (factory, componentClassId.toTUID())),
      controller (createInstance<Vst::IEditController> (factory, controllerClassId.toTUID()))
{
    // The null checks stand first, as || stops at the first true operand and initialize() needs an
    // object to run on. After any early return ready stays false, and the destructor skips the
    // disconnect.
    if (component == nullptr || controller == nullptr || component->initialize (nullptr) != kResultOk
        || controller->initialize (nullptr) != kResultOk)
        return;

    componentPoint = queryAs<Vst::IConnectionPoint> (*component);
    controllerPoint = queryAs<Vst::IConnectionPoint> (*controller);

    if (componentPoint == nullptr || controllerPoint == nullptr)
        return;

    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);
    ready = true;
}

PluginInstance::~PluginInstance()
{
    if (ready)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }

    // These are further references to the two halves, so they are dropped before terminate(). The
    // null checks below cover a half that the factory did not create.
    componentPoint = nullptr;
    controllerPoint = nullptr;

    if (controller != nullptr)
        controller->terminate();

    if (component != nullptr)
        component->terminate();
}
