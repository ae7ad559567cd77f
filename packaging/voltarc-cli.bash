# bash completion for voltarc-cli
# Made by 'voltarc-cli help --bash-completion' from the program's command table: do not
# edit; run 'cmake --build build --target voltarc_update_docs' after changing a command.

# File names for $cur (added to COMPREPLY with "add").
_voltarc_cli_files() {
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  if [[ $1 == add ]]; then COMPREPLY+=($(compgen -f -- "$cur")); else COMPREPLY=($(compgen -f -- "$cur")); fi
}

_voltarc_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # bash splits "--option=value" into "--option" "=" "value".
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  COMPREPLY=()

  # The command is the first word that is neither a global option nor its value.
  local i=1 word command= at=0
  while ((i < COMP_CWORD)); do
    word=${COMP_WORDS[i]}
    case $word in
      =) ((i += 2)) ;;
      --trace-wire|--replay|--device|--config)
        if [[ ${COMP_WORDS[i + 1]} == = ]]; then ((i += 3)); else ((i += 2)); fi ;;
      -*) ((i++)) ;;
      *) command=$word at=$i; break ;;
    esac
  done

  if [[ -z $command ]]; then
    case $prev in
      --trace-wire|--replay|--config) _voltarc_cli_files; return ;;
      --trace-wire|--replay|--device|--config) return ;;
    esac
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "--simulate --trace-wire --replay --replay-lenient --replay-strict --device --config --help --version" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "devices frame send info live record contracts convert recover import firmware pd trigger calibrate settings groups help" -- "$cur"))
    fi
    return
  fi

  if [[ $command == help ]]; then
    ((COMP_CWORD == at + 1)) && COMPREPLY=($(compgen -W "devices frame send info live record contracts convert recover import firmware pd trigger calibrate settings groups help" -- "$cur"))
    return
  fi

  local subcommands= sub=
  case $command in
    firmware) subcommands="pack info flash check download" ;;
    pd) subcommands="decode rows mode capture send request sweep" ;;
    trigger) subcommands="detect set auto exit" ;;
    calibrate) subcommands="show set auto store" ;;
    settings) subcommands="show set store factory-reset" ;;
    groups) subcommands="list record delete read" ;;
  esac
  if [[ -n $subcommands ]]; then
    if ((COMP_CWORD == at + 1)); then
      COMPREPLY=($(compgen -W "$subcommands --help" -- "$cur"))
      return
    fi
    sub=${COMP_WORDS[at + 1]}
  fi

  local options= valued=
  case $command/$sub in
    devices/) options="--json --help" valued="" ;;
    frame/) options="--cmd --addr --payload --boot --help" valued="--cmd --addr --payload --boot" ;;
    send/) options="--cmd --addr --payload --wait-ms --help" valued="--cmd --addr --payload --wait-ms" ;;
    info/) options="--help" valued="" ;;
    live/) options="--count --json --help" valued="--count" ;;
    record/) options="--rate --seconds --end-time --end-voltage --end-current --abs-current --third --osc --csv --pd --pd-mode --data --contracts --json --help" valued="--rate --seconds --end-time --end-voltage --end-current --abs-current --third --osc --csv --pd-mode --data --contracts" ;;
    contracts/) options="--json --help" valued="" ;;
    convert/) options="--help" valued="" ;;
    recover/) options="--list --journal --osc --csv --help" valued="--journal --osc --csv" ;;
    import/) options="--help" valued="" ;;
    firmware/check) options="--server --json --device --fw --build --no-meter --help" valued="--server --device --fw --build" ;;
    firmware/download) options="--model --server --key -o --help" valued="--model --server --key -o" ;;
    firmware/flash) options="--yes --key --help" valued="--key" ;;
    firmware/info) options="--key --help" valued="--key" ;;
    firmware/pack) options="--device --title --version --key --utf8 -o --help" valued="--device --title --version --key -o" ;;
    pd/capture) options="--mode --seconds --count --hide-goodcrc --json --data --help" valued="--mode --seconds --count --data" ;;
    pd/decode) options="--json --pdo --data --row --hide-goodcrc --help" valued="--pdo --data --row" ;;
    pd/mode) options="--help" valued="" ;;
    pd/request) options="--mv --json --help" valued="--mv" ;;
    pd/rows) options="--hide-goodcrc --help" valued="" ;;
    pd/send) options="--cable --seconds --hide-goodcrc --json --help" valued="--seconds" ;;
    pd/sweep) options="--from --to --step --interval --json --help" valued="--from --to --step --interval" ;;
    trigger/auto) options="--pattern --interval --steps --help" valued="--pattern --interval --steps" ;;
    trigger/detect) options="--sfcp --help" valued="" ;;
    trigger/exit) options="--help" valued="" ;;
    trigger/set) options="--help" valued="" ;;
    calibrate/auto) options="--ref-voltage --ref-current --zero --backup --store --help" valued="--ref-voltage --ref-current" ;;
    calibrate/set) options="--backup --store --help" valued="" ;;
    calibrate/show) options="--backup --json --help" valued="" ;;
    calibrate/store) options="--backup --help" valued="" ;;
    settings/factory-reset) options="--help" valued="" ;;
    settings/set) options="--store --help" valued="" ;;
    settings/show) options="--json --help" valued="" ;;
    settings/store) options="--help" valued="" ;;
    groups/delete) options="--help" valued="" ;;
    groups/list) options="--json --help" valued="" ;;
    groups/read) options="--csv --osc --abs-current --help" valued="--csv --osc --abs-current" ;;
    groups/record) options="--help" valued="" ;;
    *) return ;;
  esac
  case $command/$sub/$prev in
    record//--abs-current) COMPREPLY=($(compgen -W "on off" -- "$cur")); return ;;
    record//--pd-mode) COMPREPLY=($(compgen -W "sniffer monitor" -- "$cur")); return ;;
    record//--third) COMPREPLY=($(compgen -W "power capacity energy temperature" -- "$cur")); return ;;
    record//--contracts) _voltarc_cli_files; return ;;
    record//--csv) _voltarc_cli_files; return ;;
    record//--data) _voltarc_cli_files; return ;;
    record//--osc) _voltarc_cli_files; return ;;
    recover//--csv) _voltarc_cli_files; return ;;
    recover//--journal) _voltarc_cli_files; return ;;
    recover//--osc) _voltarc_cli_files; return ;;
    firmware/download/-o) _voltarc_cli_files; return ;;
    firmware/pack/-o) _voltarc_cli_files; return ;;
    pd/capture/--data) _voltarc_cli_files; return ;;
    pd/decode/--data) _voltarc_cli_files; return ;;
    groups/read/--abs-current) COMPREPLY=($(compgen -W "on off" -- "$cur")); return ;;
    groups/read/--csv) _voltarc_cli_files; return ;;
    groups/read/--osc) _voltarc_cli_files; return ;;
  esac
  # A value the table gives no choices for.
  [[ " $valued " == *" $prev "* ]] && return
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  case $command/$sub in
    contracts/) _voltarc_cli_files ;;
    convert/) _voltarc_cli_files ;;
    import/) _voltarc_cli_files ;;
    firmware/flash) _voltarc_cli_files ;;
    firmware/info) _voltarc_cli_files ;;
    firmware/pack) _voltarc_cli_files ;;
    pd/mode) COMPREPLY=($(compgen -W "idle sniffer monitor emarker" -- "$cur")) ;;
    pd/rows) _voltarc_cli_files ;;
    groups/delete) COMPREPLY=($(compgen -W "all" -- "$cur")) ;;
  esac
}
complete -F _voltarc_cli voltarc-cli
