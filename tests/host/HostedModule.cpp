// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostedModule.h"

namespace
{
using namespace Steinberg;

// The module's own classes, as its factory lists them.
const FUID componentClassId { 0xABCDEF01, 0x9182FAEB, 0x4272736E, 0x4F72766E };
const FUID controllerClassId { 0xABCDEF01, 0x1234ABCD, 0x4272736E, 0x4F72766E };
} // namespace

HostedModule::HostedModule()
{
    if (module->getFactory() == nullptr)
        return;

    component = createInstance<Vst::IComponent> (*module->getFactory(), componentClassId.toTUID());
    controller = createInstance<Vst::IEditController> (*module->getFactory(), controllerClassId.toTUID());
    if (component == nullptr || controller == nullptr)
        return;

    component->initialize (nullptr);
    controller->initialize (nullptr);
    auto fromComponent = queryAs<Vst::IConnectionPoint> (*component);
    auto fromController = queryAs<Vst::IConnectionPoint> (*controller);
    if (fromComponent == nullptr || fromController == nullptr)
        return;

    fromComponent->connect (fromController);
    fromController->connect (fromComponent);
    componentPoint = fromComponent;
    controllerPoint = fromController;
}

HostedModule::~HostedModule()
{
    if (isReady())
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }

    componentPoint = nullptr;
    controllerPoint = nullptr;

    if (controller != nullptr)
        controller->terminate();

    if (component != nullptr)
        component->terminate();

    controller = nullptr;
    component = nullptr;
    module.reset();
}
