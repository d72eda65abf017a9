# bash completion for pulsebook: commands, each command's options, and the
# values an option takes (device files, folders, answers, formats, kinds).
# Installed as share/bash-completion/completions/pulsebook; it needs nothing
# but bash itself.

_pulsebook_commands="generate fire resave import signals new check script vcd vcd-import run help"
_pulsebook_common="--device --project --answer -q --quiet -h --help"

_pulsebook_options() {
    case "$1" in
        generate) echo "-o --output $_pulsebook_common" ;;
        fire) echo "--row --times $_pulsebook_common" ;;
        resave) echo "$_pulsebook_common" ;;
        import) echo "--into --save $_pulsebook_common" ;;
        signals) echo "--kind --format --firmware $_pulsebook_common" ;;
        new) echo "--force $_pulsebook_common" ;;
        check) echo "--format --firmware $_pulsebook_common" ;;
        script) echo "-h --help" ;;
        vcd) echo "--cycles -o --output --split-vectors --max-changes $_pulsebook_common" ;;
        vcd-import) echo "--signals --map --map-file --resample $_pulsebook_common" ;;
        run) echo "--cycles --time --pc-trace --firmware --until --fire --vcd --trace-dir $_pulsebook_common" ;;
        help) echo "-h --help" ;;
    esac
}

_pulsebook_kinds="on-demand on-demand-trace pc-trigger pc-trigger-trace message injection trace pin asynch-pin
picker-bit-field bit-field picker-register sfr code-symbol data-symbol"

# Files whose names end in one of the suffixes given (any case), and folders.
_pulsebook_files() {
    local cur=$1 suffix
    shift
    local IFS=$'\n'
    COMPREPLY=($(compgen -d -- "$cur"))
    for suffix in "$@"; do
        COMPREPLY+=($(compgen -f -X "!*.${suffix}" -- "$cur") $(compgen -f -X "!*.${suffix^^}" -- "$cur"))
    done
    [ ${#COMPREPLY[@]} -gt 0 ] || COMPREPLY=($(compgen -f -- "$cur"))
}

_pulsebook() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case " $_pulsebook_commands " in
            *" ${COMP_WORDS[i]} "*) command=${COMP_WORDS[i]}; break ;;
        esac
    done

    if [ -z "$command" ]; then
        COMPREPLY=($(compgen -W "$_pulsebook_commands -h --help -V --version" -- "$cur"))
        return
    fi
    case "$prev" in
        --device) _pulsebook_files "$cur" json; return ;;
        --project | --trace-dir) COMPREPLY=($(compgen -d -- "$cur")); return ;;
        --answer) COMPREPLY=($(compgen -W "yes no cancel" -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W "text json" -- "$cur")); return ;;
        --kind) COMPREPLY=($(compgen -W "$_pulsebook_kinds" -- "$cur")); return ;;
        --row | --times | --cycles | --signals | --time | --fire | --map | --max-changes) COMPREPLY=(); return ;;
        --map-file) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --vcd) _pulsebook_files "$cur" vcd; return ;;
        --pc-trace) _pulsebook_files "$cur" vcd txt; return ;;
        -o | --output)
            if [ "$command" = vcd ]; then _pulsebook_files "$cur" vcd; else _pulsebook_files "$cur" kdx; fi
            return ;;
        --into) _pulsebook_files "$cur" kdx; return ;;
        --firmware) _pulsebook_files "$cur" elf; return ;;
        --until) COMPREPLY=(); return ;;
        --save) _pulsebook_files "$cur" sbs; return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_pulsebook_options "$command")" -- "$cur"))
    elif [ "$command" = import ]; then
        _pulsebook_files "$cur" kdx sti ssti psti fsti
    elif [ "$command" = help ]; then
        COMPREPLY=($(compgen -W "$_pulsebook_commands" -- "$cur"))
    elif [ "$command" = script ]; then
        _pulsebook_files "$cur" script
    elif [ "$command" = check ]; then
        _pulsebook_files "$cur" sbs stc kdx
    elif [ "$command" = vcd-import ]; then
        _pulsebook_files "$cur" vcd sbs
    elif [ "$command" != signals ]; then
        _pulsebook_files "$cur" sbs stc
    fi
}

complete -F _pulsebook pulsebook
