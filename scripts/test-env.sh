# Sourced by the scripts that run tests: Qt headless, and runtime,
# configuration and data folders of the run's own (removed when the script
# ends, unless it replaces itself with exec).
export QT_QPA_PLATFORM=offscreen
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
export XDG_CONFIG_HOME=$runtime/config
export XDG_DATA_HOME=$runtime/data
export HOME_FOR_TESTS=$runtime
