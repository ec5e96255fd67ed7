# The Wine environment of one test; sourced (POSIX sh) by tools/wine-exec and by the tests that run
# Wine themselves, with $repo set to the repository.
# The test command runs the tests side by side in shards (tools/env.sh, start_shards): each has a
# Wine prefix, a virtual display and a persistent wineserver of its own, in $ORVANTA_SHARDS_DIR/<id>
# (build/shards/<id> by default). ctest gives each test one of them, the resource "shards" of the
# resource file the test command writes: CTEST_RESOURCE_GROUP_0_SHARDS=id:<id>,slots:1. Here that
# becomes WINEPREFIX and DISPLAY, and SHARD_DIR the shard's folder. Without one (a ctest run by
# hand, the tests' discovery) SHARD_DIR is empty, WINEPREFIX (the build's own prefix when unset)
# and DISPLAY stay as they are, and the prefix holds one test at a time: this waits for a lock
# beside it, held on file descriptor 9 until the caller ends (a hand-run `ctest -j` takes turns).
SHARD_DIR=
case "${CTEST_RESOURCE_GROUP_0_SHARDS:-}" in
id:*)
    shard_id=${CTEST_RESOURCE_GROUP_0_SHARDS#id:}
    shard_id=${shard_id%%,*}
    SHARD_DIR=${ORVANTA_SHARDS_DIR:-$repo/build/shards}/$shard_id
    # Written once the shard's display and wineserver run, removed when the test command ends.
    if [ ! -s "$SHARD_DIR/display" ]; then
        echo "shard-env: shard $shard_id ($SHARD_DIR) is not running; tools/test.sh starts the shards" >&2
        exit 1
    fi
    WINEPREFIX=$SHARD_DIR/wineprefix
    DISPLAY=$(cat "$SHARD_DIR/display")
    export WINEPREFIX DISPLAY
    ;;
esac
if [ -z "$SHARD_DIR" ]; then
    : "${WINEPREFIX:=$repo/build/wineprefix}"
    export WINEPREFIX
    mkdir -p "$(dirname "$WINEPREFIX")"
    exec 9>>"$WINEPREFIX.lock"
    flock 9
fi
