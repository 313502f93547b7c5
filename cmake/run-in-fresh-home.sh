#!/bin/sh
# run-in-fresh-home.sh <command...>: runs the command with a fresh, empty home, data and config
# folder, so nothing a painter set before reaches it, and removes the folder afterwards.
home=$(mktemp -d) || exit 1
HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config "$@"
status=$?
rm -rf "$home"
exit $status
