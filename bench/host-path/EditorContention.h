// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// ORVANE alone, automated, while the message thread opens and closes its editor, against the same run
// with no editor: what a block costs and waits, in wall and processor time. Needs a display.
int runEditorContention();
