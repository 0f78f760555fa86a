// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterChanges.h"

#include <algorithm>

using namespace Steinberg;

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID queried, void** object)
{
    QUERY_INTERFACE (queried, object, FUnknown::iid, Vst::IParameterChanges)
    QUERY_INTERFACE (queried, object, Vst::IParameterChanges::iid, Vst::IParameterChanges)
    *object = nullptr;
    return kNoInterface;
}

int32 PLUGIN_API ParameterChanges::getParameterCount()
{
    return used;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < used ? &queues[static_cast<size_t> (index)] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    const auto begin = queues.begin();
    // Only the first used queues count; those behind them still hold IDs from earlier blocks.
    // Without a match index equals used, which is also the new queue's place: with two in use,
    // index is 2 and used becomes 3.
    const auto found = std::find_if (begin, begin + used, [id] (auto& queue) { return queue.getParameterId() == id; });
    index = static_cast<int32> (found - begin);
    if (index < used)
        return &*found;

    // Growing the vector can move its queues, so a pointer handed out earlier holds only until
    // then.
    if (static_cast<size_t> (used) == queues.size())
        queues.emplace_back();
    auto& queue = queues[static_cast<size_t> (used++)];
    queue.restart (id);
    return &queue;
}
