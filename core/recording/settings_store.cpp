/*
 * Moves the recorder's options between the running program and a SettingsStore, and words the
 * message for a failed save. Reading hands each option's present value to the store as the
 * fallback, so options must hold its defaults before the call. Saving gathers the result of each
 * write in one flag.
 */
#include "recording/settings_store.h"

namespace vistrel {

void readRecordOptions(const SettingsStore& settings, RecordOptions& options) {
  options.prefs = static_cast<std::uint32_t>(settings.readInt(SettingsKey::Prefs, static_cast<int>(options.prefs)));
  options.titlems = settings.readInt(SettingsKey::TitleMs, options.titlems);
  options.stopafter = settings.readInt(SettingsKey::StopAfter, options.stopafter);
  options.title = settings.readText(SettingsKey::Title, options.title.c_str(), RecordOptions::MaxTitleBytes);
}

bool saveSettings(const SettingsStore& settings, const WindowPlacement& window, const RecordingRun& run) {
  bool saved = settings.writeText(SettingsKey::WindowRect, formatWindowPlacement(window));
  // Unlike &&, the &= still evaluates its right side after a failure, so the later keys are
  // written as well.
  saved &= settings.writeInt(SettingsKey::MaxFps, run.maxfps);
  // The store deals in int, so the bits of prefs pass through a signed value: 0xFFFFFFFF is
  // written as -1.
  saved &= settings.writeInt(SettingsKey::Prefs, static_cast<int>(run.options.prefs));
  saved &= settings.writeInt(SettingsKey::TitleMs, run.options.titlems);
  saved &= settings.writeInt(SettingsKey::GifLoopCount, run.options.gifloopcnt);
  saved &= settings.writeInt(SettingsKey::StopAfter, run.options.stopafter);
  saved &= settings.writeText(SettingsKey::Title, run.options.title);
  return saved;
}

std::string settingsNotSavedProblem(const std::string& path) {
  return "Vistrel could not save its settings to " + path +
         " (the file or its folder may be read-only); the changes made in this session are lost.";
}

}  // namespace vistrel
