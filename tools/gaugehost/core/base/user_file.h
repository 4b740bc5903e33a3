// The one way the tool opens a file a user named, to read it or to write
// it: by its UTF-8 path, and never a device. A DOS device name (CON, PRN,
// AUX, NUL, COM1, LPT1...) names a device in every folder and with any
// extension, a path in the device namespace (\\.\) names one outright, and
// a character device or pipe reached by a path (Z:\dev\zero) is one too:
// reading or writing any of them may block for ever or send bytes to
// hardware, so each is refused before it is opened for reading or writing.
#pragma once

#include <windows.h>

#include <string>

namespace gaugehost {

enum class Opening {
    Read,           // an existing file, shared with others who write, replace or delete it
    Replace,        // made, or emptied when it exists
    New,            // made; a file, folder or link of that name already there is refused
};

// A handle open on the file at `path` for `opening`; the caller closes it.
// Throws HostError when it cannot, naming the path as `named` does (by
// default the path itself: "com1.png: is a device, not a file") and for a
// folder `what` the file should have been ("a folder, not a flight file").
HANDLE openUserFile(const std::string& path, Opening opening, const std::string& what, std::string named = {});

// Throws HostError as openUserFile would when `path` names a device,
// without opening it: for checks made before the work that writes it.
void refuseDevice(const std::string& path, std::string named = {});

// The Windows message for an error code, on one line ("Access denied").
std::string systemMessage(DWORD code);

}  // namespace gaugehost
