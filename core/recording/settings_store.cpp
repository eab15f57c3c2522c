/*
 * Carries a run's options and the window's rectangle between memory and a settings store, one key
 * at a time. Loading overwrites the run in place, with the value already there as the fallback for
 * its key, so the run must hold its defaults before loadSettings is called. Numbers that have a
 * field are held to its range on the way in; saving writes what the run holds as it stands.
 */
#include "recording/settings_store.h"

namespace vistrel {

namespace {

// The stored number of field, held to its range; fallback when missing.
int loadNumber(const SettingsStore& settings, const NumberField& field, int fallback) {
  // The outer clamp catches a stored number outside the range; the inner one keeps the store from
  // being handed a fallback outside it.
  return clampToField(field, settings.readInt(field.settingsKey, clampToField(field, fallback)));
}

}  // namespace

void loadSettings(const SettingsStore& settings, RecordingRun& run) {
  RecordOptions& options = run.options;
  options.gifloopcnt = loadNumber(settings, GifRepeatCountField, options.gifloopcnt);
  run.maxfps = loadNumber(settings, MaxFpsField, run.maxfps);
  // Bits rather than a quantity, so no range applies. A set top bit goes through int as a negative
  // number and comes back as the same bits.
  options.prefs = static_cast<std::uint32_t>(settings.readInt(SettingsKey::Prefs, static_cast<int>(options.prefs)));
  options.titlems = loadNumber(settings, TitleDurationField, options.titlems);
  options.stopafter = loadNumber(settings, StopAfterField, options.stopafter);
  options.title = settings.readText(SettingsKey::Title, options.title.c_str(), RecordOptions::MaxTitleBytes);
}

bool loadWindowPlacement(const SettingsStore& settings, WindowPlacement* window) {
  return parseWindowPlacement(settings.readText(SettingsKey::WindowRect, "", MaxWindowRectBytes), window);
}

std::string loadLastFile(const SettingsStore& settings) {
  return settings.readText(SettingsKey::LastFile, "", RecordingRun::MaxPathBytes);
}

bool saveSettings(const SettingsStore& settings, const WindowPlacement& window, const RecordingRun& run) {
  bool saved = settings.writeText(SettingsKey::WindowRect, formatWindowPlacement(window));
  // &= evaluates its right side even when saved is already false, where && would skip the
  // remaining writes after the first failure.
  saved &= settings.writeInt(SettingsKey::MaxFps, run.maxfps);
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
