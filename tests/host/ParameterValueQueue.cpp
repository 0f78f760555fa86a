// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParameterValueQueue.h"

using namespace Steinberg;

void ParameterValueQueue::restart (Vst::ParamID idToAutomate)
{
    id = idToAutomate;
    // Clearing keeps the vector's storage, so a queue used again allocates only when it outgrows
    // its earlier blocks.
    points.clear();
}

tresult PLUGIN_API ParameterValueQueue::queryInterface (const TUID queried, void** object)
{
    QUERY_INTERFACE (queried, object, FUnknown::iid, Vst::IParamValueQueue)
    QUERY_INTERFACE (queried, object, Vst::IParamValueQueue::iid, Vst::IParamValueQueue)
    *object = nullptr;
    return kNoInterface;
}

int32 PLUGIN_API ParameterValueQueue::getPointCount()
{
    return static_cast<int32> (points.size());
}

tresult PLUGIN_API ParameterValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    // A refused index leaves both output arguments as they were.
    if (index < 0 || index >= getPointCount())
        return kInvalidArgument;

    sampleOffset = points[static_cast<size_t> (index)].sampleOffset;
    value = points[static_cast<size_t> (index)].value;
    return kResultOk;
}

// A point at the offset of the last one replaces it, as the SDK's own queue does.
tresult PLUGIN_API ParameterValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Keeps the offsets strictly rising. After points at 0 and 64, one at 32 is refused with index
    // untouched, one at 64 only changes the last value and gives index 1, and one at 100 is
    // appended as index 2.
    if (! points.empty() && sampleOffset < points.back().sampleOffset)
        return kInvalidArgument;

    if (points.empty() || points.back().sampleOffset != sampleOffset)
        points.push_back ({ sampleOffset, value });
    else
        points.back().value = value;

    index = getPointCount() - 1;
    return kResultOk;
}
