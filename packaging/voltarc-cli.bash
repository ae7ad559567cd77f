# bash completion for voltarc-cli: commands and options come from the program itself, so
# new commands complete without changes here.

_voltarc_cli() {
  local cur prev words cword
  _init_completion || return

  local i command=""
  for ((i = 1; i < cword; i++)); do
    case "${words[i]}" in
      --trace-wire|--replay) ((i++)) ;;
      -*) ;;
      *) command="${words[i]}"; break ;;
    esac
  done

  if [[ -z $command ]]; then
    if [[ $prev == --trace-wire || $prev == --replay ]]; then
      _filedir
    elif [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W '--simulate --simulate= --trace-wire --replay --replay-strict --help --version' -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$("${words[0]}" help --commands 2>/dev/null)" -- "$cur"))
    fi
    return
  fi

  if [[ $command == help ]]; then
    COMPREPLY=($(compgen -W "$("${words[0]}" help --commands 2>/dev/null)" -- "$cur"))
    return
  fi
  if [[ $cur == -* ]]; then
    local options
    options=$("${words[0]}" help "$command" 2>/dev/null | grep -v '^Global options' | grep -o -- '--[a-z][a-z-]*' | sort -u)
    COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    return
  fi
  case "$prev" in
    --osc | --csv) _filedir ;;
    --third) COMPREPLY=($(compgen -W 'power capacity energy temperature' -- "$cur")) ;;
    --abs-current) COMPREPLY=($(compgen -W 'on off' -- "$cur")) ;;
    --rate) COMPREPLY=($(compgen -W '1 10 50 100 1000' -- "$cur")) ;;
    -*) ;;
    *) _filedir ;;
  esac
}
complete -F _voltarc_cli voltarc-cli
