# The layer order, bottom-up: a library may link only libraries of folders
# listed before its own (tools/layers/check_layers.py checks it, and that no
# source includes a header of a library its target does not link). One folder
# is one library, named after the folder (src/core/runtime ->
# citadel_core_runtime). A folder joins the build when it exists.
set(CITADEL_FOLDERS
  # The engine layer: our small engine, then the Lua bridge on it, then the
  # script bindings of the engine's classes on both.
  platform/engine
  platform/model
  platform/bundle
  platform/http
  platform/archive
  platform/tween
  platform/text
  platform/ui
  platform/ui/snapshot
  platform/lua
  platform/audio
  platform/java
  platform/voice
  platform/engine/bindings
  platform/audio/bindings
  platform/tween/bindings
  platform/ui/bindings
  # The framework: shared ground first (logging, the runtime hub, ciphers,
  # files), then the services, then the launch on top of them all.
  diagnostics
  core/runtime
  core/bridge
  crypto
  util/file
  diagnostics/reporting
  assets
  crypto/pack
  localization
  util
  download
  net
  battlemap
  ui
  voice
  characters
  effects
  core
)
