#!/bin/sh
# Builds and runs consumer.c against ZEPT the way an application would, in one of its forms.
#   consume.sh install WORK    installs the build into WORK/prefix and checks the headers there
#   consume.sh pkgconfig-shared|pkgconfig-static|find-package|subproject WORK
# Environment: ZEPT_BUILD (the build tree), ZEPT_TREE (the source tree), ZEPT_LIBDIR (the
# library folder under the prefix), CC and CXX, ZEPT_TOOLCHAIN (a cross build's toolchain
# file, or empty), ZEPT_EMULATOR (what runs a cross-built program, or empty).
set -eu
form=$1
work=$2
prefix=$work/prefix
here=$(cd "$(dirname "$0")" && pwd)
libdir=$prefix/$ZEPT_LIBDIR

say() {
    echo "+ $*"
    "$@"
}

# Runs a program that was built, and checks which ZEPT it took.
run() {
    program=$1
    expect=$2
    if readelf -d "$program" | grep -q 'NEEDED.*libzept\.so\.1'; then linked=shared; else linked=static; fi
    if [ "$linked" != "$expect" ]; then
        echo "$program linked ZEPT $linked, not $expect"
        exit 1
    fi
    # shellcheck disable=SC2086 # the emulator is a command with its arguments
    say ${ZEPT_EMULATOR} "$program"
}

cmake_configure() {
    if [ -n "$ZEPT_TOOLCHAIN" ]; then
        set -- "$@" -DCMAKE_TOOLCHAIN_FILE="$ZEPT_TOOLCHAIN"
    fi
    cmake -G Ninja -Wno-dev "$@" >"$work/$form.configure.log" || {
        cat "$work/$form.configure.log"
        exit 1
    }
}

mkdir -p "$work"
case $form in
install)
    rm -rf "$prefix"
    cmake --install "$ZEPT_BUILD" --prefix "$prefix" >/dev/null
    # The public headers and nothing else, each complete with only the installed folder.
    installed=$(ls "$prefix/include/ZEPT")
    public=$(ls "$ZEPT_TREE/include")
    if [ "$installed" != "$public" ]; then
        echo "installed headers: $installed"
        echo "public headers: $public"
        exit 1
    fi
    for header in $installed; do
        printf '#include "%s"\ntypedef int header_done;\n' "$header" >"$work/header.c"
        $CC -std=c11 -Wall -Wextra -Werror -pedantic -fsyntax-only -I"$prefix/include/ZEPT" \
            "$work/header.c"
    done
    ls "$libdir"
    ;;
pkgconfig-shared)
    export PKG_CONFIG_LIBDIR="$libdir/pkgconfig"
    # shellcheck disable=SC2046 # pkg-config answers with separate flags
    say $CC -std=c11 -Wall -Wextra -Werror "$here/consumer.c" -o "$work/consumer_shared" \
        $(pkg-config --cflags --libs zept) -Wl,-rpath,"$libdir"
    run "$work/consumer_shared" shared
    ;;
pkgconfig-static)
    export PKG_CONFIG_LIBDIR="$libdir/pkgconfig"
    # shellcheck disable=SC2046
    say $CC -std=c11 -Wall -Wextra -Werror -static "$here/consumer.c" -o "$work/consumer_static" \
        $(pkg-config --cflags zept) $(pkg-config --static --libs zept)
    run "$work/consumer_static" static
    ;;
find-package)
    cmake_configure -S "$here/find_package" -B "$work/find_package" -DCMAKE_PREFIX_PATH="$prefix"
    cmake --build "$work/find_package" >/dev/null
    run "$work/find_package/consumer_shared" shared
    run "$work/find_package/consumer_static" static
    ;;
subproject)
    cmake_configure -S "$here/subproject" -B "$work/subproject" -DZEPT_TREE="$ZEPT_TREE"
    cmake --build "$work/subproject" >/dev/null
    run "$work/subproject/consumer_shared" shared
    run "$work/subproject/consumer_static" static
    ;;
*)
    echo "unknown form $form"
    exit 2
    ;;
esac
