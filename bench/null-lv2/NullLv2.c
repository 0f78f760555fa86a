/* SPDX-License-Identifier: GPL-3.0-or-later */
/* A stereo LV2 plug-in that copies its input to its output and does nothing else: what an LV2 host
   costs on its own, the floor beneath every LV2 meter in the host-path benchmark. */
#include <lv2/core/lv2.h>

#include <stdlib.h>
#include <string.h>

enum
{
    inputLeft,
    inputRight,
    outputLeft,
    outputRight,
    portCount
};

typedef struct
{
    float* ports[portCount];
} NullPlugin;

static LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char* bundlePath,
                               const LV2_Feature* const* features)
{
    (void) descriptor;
    (void) rate;
    (void) bundlePath;
    (void) features;
    return calloc (1, sizeof (NullPlugin));
}

static void connectPort (LV2_Handle instance, uint32_t port, void* data)
{
    if (port < portCount)
        ((NullPlugin*) instance)->ports[port] = (float*) data;
}

static void copyUnlessInPlace (const float* input, float* output, uint32_t count)
{
    if (input != output)
        memcpy (output, input, sizeof (float) * count);
}

static void run (LV2_Handle instance, uint32_t sampleCount)
{
    NullPlugin* plugin = (NullPlugin*) instance;
    copyUnlessInPlace (plugin->ports[inputLeft], plugin->ports[outputLeft], sampleCount);
    copyUnlessInPlace (plugin->ports[inputRight], plugin->ports[outputRight], sampleCount);
}

static void cleanup (LV2_Handle instance)
{
    free (instance);
}

static const LV2_Descriptor descriptor = {
    "urn:brisendal:orvane:bench:null", instantiate, connectPort, NULL, run, NULL, cleanup, NULL
};

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : NULL;
}
