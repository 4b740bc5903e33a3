// The page's theme: the system's preference (auto), or light or dark as
// chosen with the header's Theme button, which cycles through the three.
// The choice is kept in the browser for every serve page of this address.
const choices = ["auto", "light", "dark"];
const storeKey = "gaugehost serve theme";
const prefersLight = matchMedia("(prefers-color-scheme: light)");

function kept() {
    try { return choices.includes(localStorage.getItem(storeKey)) ? localStorage.getItem(storeKey) : "auto"; } catch { return "auto"; }
}

export function startTheme(button) {
    let choice = kept();
    const show = () => {
        const theme = choice === "auto" ? (prefersLight.matches ? "light" : "dark") : choice;
        document.documentElement.dataset.theme = theme;
        button.textContent = `Theme: ${choice}`;
        button.title = `Colours: ${choice === "auto" ? `the system's preference (now ${theme})` : choice}. Click for ${choices[(choices.indexOf(choice) + 1) % choices.length]}.`;
    };
    button.addEventListener("click", () => {
        choice = choices[(choices.indexOf(choice) + 1) % choices.length];
        try { localStorage.setItem(storeKey, choice); } catch { /* not kept */ }
        show();
    });
    prefersLight.addEventListener("change", show);
    show();
}
