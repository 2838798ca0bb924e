#!/bin/sh
# Sets up tavrin's database on an instance of the embedded database server:
#
#   setup-mocy.sh [--build DIR] [--instance NAME] [--ini FILE] FOLDER
#
# The password of the login DBA is the first line of standard input (never an
# argument). The script
#   1. gives the instance (TAVRIN unless named; made when missing) the login DBA
#      with that password (dbserver-init --login DBA),
#   2. copies the empty database files mocy_Data.MDF and mocy_Log.LDF that the
#      build made (<build>/dat) into FOLDER with mode 0600, unless FOLDER holds
#      them already,
#   3. attaches them as `mocy` (dbserver-attach, as DBA),
#   4. with --ini, writes tavrin's database settings there (mode 0600): the server
#      name <computer>\<instance>, the database mocy and the password.
# The instance lies under the server's root ($DBSERVER_ROOT, else the user's data
# folder), as for every program of the suite.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
instance=TAVRIN
ini=
folder=
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --instance) instance=$2; shift 2 ;;
        --ini) ini=$2; shift 2 ;;
        -*) echo "usage: setup-mocy.sh [--build DIR] [--instance NAME] [--ini FILE] FOLDER" >&2; exit 2 ;;
        *) [ -z "$folder" ] || { echo "setup-mocy.sh: one folder only" >&2; exit 2; }; folder=$1; shift ;;
    esac
done
[ -n "$folder" ] || { echo "usage: setup-mocy.sh [--build DIR] [--instance NAME] [--ini FILE] FOLDER" >&2; exit 2; }

IFS= read -r password || true
password=$(printf '%s' "$password" | tr -d '\r')
[ -n "$password" ] || { echo "setup-mocy.sh: no password for the login DBA on standard input" >&2; exit 1; }

tools="$build/platform/dbserver/tools"
printf '%s\n' "$password" | "$tools/dbserver-init" --login DBA "$instance" >/dev/null

mkdir -p "$folder"
# The data file holds the password hashes of tavrin's operators: its owner's alone,
# from the moment it exists.
for file in mocy_Data.MDF mocy_Log.LDF; do
    if [ ! -e "$folder/$file" ]; then
        (umask 077 && cp "$build/dat/$file" "$folder/$file")
        chmod 600 "$folder/$file"
    fi
done
printf '%s\n' "$password" | "$tools/dbserver-attach" --login DBA "$instance" mocy \
    "$folder/mocy_Data.MDF" "$folder/mocy_Log.LDF"

# tavrin reads the settings as private-profile files are read: the blanks around a
# value and one pair of enclosing quotes are dropped. A password that begins or ends
# with a blank or a quote is therefore written inside one pair of double quotes, so it
# reads back as it was typed.
stored_password=$password
case "$password" in
    [\ \	\"\']* | *[\ \	\"\']) stored_password="\"$password\"" ;;
esac

if [ -n "$ini" ]; then
    umask 077
    {
        printf '; tavrin'"'"'s database: server, database and the password of the login DBA.\r\n'
        printf '[Database]\r\n'
        printf 'ServerName=%s\\%s\r\n' "$(hostname)" "$instance"
        printf 'DatabaseName=mocy\r\n'
        printf 'DatabasePassword=%s\r\n' "$stored_password"
    } > "$ini"
    chmod 600 "$ini"
fi
