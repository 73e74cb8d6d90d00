# Layers bottom-up: the platform layer first, then the framework folders in the
# order their dependencies allow. A folder joins the build when it exists.
set(CITADEL_FOLDERS
  platform/engine
  platform/bundle
  platform/http
  platform/archive
  platform/lua
  platform/audio
  platform/tween
  platform/ui
  platform/java
  platform/voice
  diagnostics
  crypto
  util
  assets
  crypto/pack
  localization
  download
  net
  battlemap
  ui
  voice
  characters
  effects
  core
)
