#pragma once

namespace lumivex::cli {

// What the command-line tool and the service do before they create their
// GUI application object. Documents are laid out with fonts and drawn before
// they are compiled, which needs that object; neither program shows a
// window, so both draw off screen whatever platform the environment names
// (one that is not there, or none, would end the program before it starts).
// Outside a desktop session there is no runtime folder: Qt is given a private
// one so that it does not warn on every run.
void prepareHeadlessRun();

}  // namespace lumivex::cli
