#pragma once
// The Android emulators of this account: the virtual devices (AVDs) with their system image,
// size and whether the emulator holds them, the SDK's system images, and moving an AVD to
// the Trash.

#include <cstdint>
#include <string>
#include <vector>

#include "api.h"

namespace engine {

struct AndroidDevice {
    std::string name; // the .ini's name, what the emulator's -avd takes
    std::string displayName; // config.ini's avd.ini.displayname, else the name with "_" as " "
    std::string folder; // the device's own folder
    std::string apiLevel; // "34", from the image folder (android-34) or target=android-34
    std::string tag; // google_apis, google_apis_playstore, default …
    std::string abi; // x86_64, arm64-v8a …
    std::string device; // hw.device.name, e.g. pixel_7
    int64_t sizeBytes = 0; // space its folder takes on disk
    bool running = false;
};

struct AndroidImage {
    std::string path; // system-images/android-34/google_apis/x86_64, relative to the SDK
    std::string apiLevel, tag, abi;
    int64_t sizeBytes = 0;
    std::vector<std::string> usedBy; // names of the devices made from it
};

struct AndroidInventory {
    std::string avdHome; // where the devices are looked for
    std::string sdk; // the SDK folder, or "" when there is none
    std::vector<AndroidDevice> devices; // by display name
    std::vector<AndroidImage> images; // by API level, newest first
};

// $ANDROID_AVD_HOME, else $ANDROID_USER_HOME/avd, else home/.android/avd.
std::string avdHome(const std::string& home);
// $ANDROID_HOME, else $ANDROID_SDK_ROOT, else home/Android/Sdk, when it is a folder; else "".
std::string androidSdk(const std::string& home);

// "key=value" lines; blank and "#" lines skipped, spaces around both trimmed.
std::vector<std::pair<std::string, std::string>> parseIni(const std::string& text);

// The emulator holds a device while a *.lock entry in its folder is live: a lock that names
// a process id (in the file, or in a "pid" file of a lock folder) is live while that process
// exists; a lock that names none counts as live.
bool deviceRunning(const std::string& folder);

AndroidInventory ListAndroid(const std::string& home);
Json toJson(const AndroidInventory& inventory);

// The device's name as the emulator accepts it: letters, digits, ".", "_", "-".
bool validDeviceName(const std::string& name);

struct AndroidResult {
    int status = 200; // 200, 400, 404, 409 or 500
    std::string error;
};
// Moves the device's folder and then its .ini to the Trash; refused while the emulator holds
// it, when the .ini names no folder of this device, or when the folder is a link.
AndroidResult TrashDevice(const std::string& home, const std::string& name);

} // namespace engine
