// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the open editor costs the process outside the audio thread per screen update, in every view at
// the default and the longest window, beside a plain component of the editor's size repainted as often,
// and what it costs with no window open and with its window hidden by the host. Needs a display.
int runEditorRefresh();
