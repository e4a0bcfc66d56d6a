"""Writes the package's stub (__init__.pyi) from its template and the
settings and measures the built module names, so that the stub's keywords
and columns are the module's own. Usage: make_stubs.py TEMPLATE OUTPUT, with the built package
importable."""

import sys

from tomvelar import _tomvelar


def main(template, output):
    settings = _tomvelar.SETTINGS
    # Settings take NumPy's numbers too.
    taken = {int: "_Whole", float: "_Real"}
    world = ", ".join(f"{name}: {taken[type_]} = {default!r}"
                      for name, type_, default, _, _ in settings)
    run = "".join(f"{name}: _Values = {default!r},\n    "
                  for name, _, default, _, _ in settings)
    parameters = "".join(
        f"    {name}: _ParameterOf[{type_.__name__}, {taken[type_]}]\n"
        f"    \"\"\"{meaning[0].upper() + meaning[1:]}, from the next tick on.\"\"\"\n"
        for name, type_, _, parameter, meaning in settings if parameter)
    names = [name for name, _, _ in _tomvelar.MEASURES]
    measures = ", ".join(names[:-1]) + " and " + names[-1]
    text = open(template, encoding="utf-8").read()
    text = (text.replace("@WORLD_SETTINGS@", world)
                .replace("@RUN_SETTINGS@\n    ", run)
                .replace("@PARAMETERS@\n", parameters)
                .replace("@MEASURES@", measures))
    with open(output, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main(*sys.argv[1:])
