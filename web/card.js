// The sound card's control on the Apparatus page: access to the line input (a gesture the
// browser wants before it asks the user) and which input, named once access is granted. The
// card's faults come by name from sound_card.js.
var labCardPanel = (() => {
    "use strict";

    // The lines for the faults that granting access can end in; any other is no input.
    const CARD_FAULT_TEXTS = {
        NO_DEVICE: "Линейного входа нет.",
        NO_ACCESS: "Браузер не дал доступа к линейному входу (разрешение можно дать в настройках сайта).",
    };
    const grantText = fault => (fault === "NONE" ? "Доступ к линейному входу получен: выберите вход." : CARD_FAULT_TEXTS[fault] || CARD_FAULT_TEXTS.NO_DEVICE);

    function start(page) {
        const { lab, status } = page;
        const cardControl = document.getElementById("card");
        const cardInput = document.getElementById("card-input");
        page.cardShown = () => !cardControl.hidden;
        // The first entry's text as the page's language has it.
        const defaultInputText = cardInput.options[0].text;
        async function listCardInputs() {
            if (!Module.labCard) return;
            const chosen = cardInput.value;
            const inputs = (await Module.labCard.inputs()).filter(d => d.label !== "");
            const options = [new Option(defaultInputText, "", false, chosen === "")];
            for (const d of inputs) options.push(new Option(d.label, d.deviceId, false, d.deviceId === chosen));
            cardInput.replaceChildren(...options);
        }
        async function grantCard() {
            const fault = await Module.labCard.grant();
            await listCardInputs();
            status.textContent = grantText(fault);
        }
        if (document.body.dataset.mode === "apparatus") cardControl.hidden = false;  // before the first fit
        document.getElementById("card-grant").addEventListener("click", () => {
            grantCard().catch(error => { status.textContent = "Звуковая карта: " + error; }).finally(page.giveKeysBack);
        });
        cardInput.addEventListener("change", () => {
            Module.labCard.choose(cardInput.value);
            status.textContent = "Вход «" + cardInput.selectedOptions[0].text + "» будет взят при следующем подключении звуковой карты.";
            page.giveKeysBack();
        });
        if (typeof navigator !== "undefined" && navigator.mediaDevices && navigator.mediaDevices.addEventListener)
            navigator.mediaDevices.addEventListener("devicechange", () => { if (!cardControl.hidden) listCardInputs(); });

        // The program uses the sound card: the page's control for it shows.
        lab.cardWanted = () => {
            if (cardControl.hidden) {
                cardControl.hidden = false;
                page.fit();
            }
            listCardInputs();
        };
    }

    return { CARD_FAULT_TEXTS, grantText, start };
})();
if (typeof module !== "undefined") module.exports = labCardPanel;
